#pragma once

#include "ftpkit/FTPListItem.h"
#include "session/Operation.h"

#include <QList>
#include <functional>

// Removes the remote items of the selected rows, each after its backup copy when restore is on, and records
// each removal. A link is removed itself, never what it points to.
class RemoveOperation : public Operation
{
    Q_OBJECT
public:
    // With ask, the question comes first, unless the setting says not to; "Cancel" leaves everything as it
    // was. selected gives the rows to remove, read once the question is answered.
    RemoveOperation(Session &session, bool ask, std::function<QList<ftpkit::FTPListItem>()> selected);

protected:
    void begin() override;

private:
    bool m_ask;
    std::function<QList<ftpkit::FTPListItem>()> m_selected;
};
