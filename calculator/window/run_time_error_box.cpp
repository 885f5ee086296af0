#include "run_time_error_box.h"

#include <QString>

#include "platform/message_box.h"
#include "platform/run_time_error.h"
#include "texts.h"

void ShowRunTimeError(const platform::RunTimeError& error) {
    platform::MessageBox(texts::kErrorNumberPrefix + QString::number(error.number()) +
                             QStringLiteral("\r\n") + texts::kErrorDescriptionPrefix +
                             error.description(),
                         texts::kErrorTitle, platform::MessageIcon::Critical,
                         platform::MessageButtons::Ok);
}
