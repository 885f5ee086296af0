// The program's message box.
#ifndef TESSEL_PLATFORM_MESSAGE_BOX_H
#define TESSEL_PLATFORM_MESSAGE_BOX_H

#include <QString>

namespace platform {

enum class MessageIcon { Critical, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageResult { Ok, Yes, No };
// A modal message box that stays above every always-on-top window of ours.
MessageResult MessageBox(const QString& text, const QString& title, MessageIcon icon,
                         MessageButtons buttons);

}  // namespace platform

#endif
