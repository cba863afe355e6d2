#include "platform/message_box.h"

#include <cstdio>

namespace {

MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

}  // namespace

int AfxMessageBox(const char* text)
{
    if (Handler()) {
        Handler()(text);
    } else {
        std::fprintf(stderr, "%s\n", text);
    }
    return IDOK;
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    Handler() = std::move(handler);
}
