#include "platform/DirectSave.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace platform {

namespace {

// A file URI is short; anything longer than this is not an answer.
constexpr uint32_t AnswerLimitWords = 1024;

template<typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template<typename Reply> ReplyPointer<Reply> owned(Reply *reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const auto reply = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

DirectSave::~DirectSave()
{
    disarm();
}

QString DirectSave::format()
{
    return QStringLiteral("XdndDirectSave0");
}

bool DirectSave::isAvailable()
{
    return connection() != nullptr;
}

bool DirectSave::arm(const QByteArray &name)
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    const xcb_atom_t selection = atom(c, "XdndSelection");
    const auto owner = owned(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return false;
    m_window = owner->owner;
    // The protocol wants the name typed text/plain; file managers read it only as that type.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, atom(c, "XdndDirectSave0"), atom(c, "text/plain"), 8,
        uint32_t(name.size()), name.constData());
    xcb_flush(c);
    return true;
}

QByteArray DirectSave::answer() const
{
    xcb_connection_t *c = connection();
    if (!c || m_window == 0)
        return {};
    const auto reply = owned(xcb_get_property_reply(c,
        xcb_get_property(c, 0, m_window, atom(c, "XdndDirectSave0"), XCB_GET_PROPERTY_TYPE_ANY, 0, AnswerLimitWords),
        nullptr));
    if (!reply || reply->format != 8 || reply->bytes_after != 0)
        return {};
    return QByteArray(
        static_cast<const char *>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
}

void DirectSave::disarm()
{
    xcb_connection_t *c = connection();
    if (!c || m_window == 0)
        return;
    xcb_delete_property(c, m_window, atom(c, "XdndDirectSave0"));
    xcb_flush(c);
    m_window = 0;
}

} // namespace platform
