#include "controller/AppState.h"

#include <QtGlobal>

namespace {

AppState *theState = nullptr;

} // namespace

AppState::AppState()
{
    Q_ASSERT(!theState);
    theState = this;
}

AppState::~AppState()
{
    theState = nullptr;
}

AppState *AppState::instance()
{
    return theState;
}

int AppState::nextWindowId(int AppState::*counter)
{
    return theState ? ++(theState->*counter) : 0;
}

platform::MenuItem *AppState::BookmarksMenu()
{
    return theState ? theState->m_bookmarksMenu : nullptr;
}
