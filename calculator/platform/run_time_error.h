// A run-time error: a number and a description, raised to the caller as an exception and
// trapped only by the handlers that are meant to trap it.
#ifndef TESSEL_PLATFORM_RUN_TIME_ERROR_H
#define TESSEL_PLATFORM_RUN_TIME_ERROR_H

#include <QString>
#include <exception>

namespace platform {

// Numbers of the errors the program raises itself.
constexpr int kErrorOverflow = 6;
constexpr int kErrorOutOfMemory = 7;
constexpr int kErrorInvalidValue = 380;
constexpr int kErrorInternal = 51;
constexpr int kErrorLibraryNotLoaded = 48;
constexpr int kErrorFileNotFound = 53;
constexpr int kErrorEntryPointNotFound = 453;

class RunTimeError : public std::exception {
public:
    RunTimeError(int number, QString description)
        : number_(number), description_(std::move(description)) {}

    int number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return "run-time error"; }

private:
    int number_;
    QString description_;
};

}  // namespace platform

#endif
