// What every operation of the register's headless library answers: its value, or a failure
// carrying the user's message (Traditional Chinese, made by FailureMessage from whatever failed)
// and its kind. The library never throws to its callers and never hands back a bare flag: the
// exceptions of the data side are caught at its edge and put into words there. The command-line
// tool maps the kind to its exit code, the window shows the message in its box.
#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace rpt::reg {

enum class FailureKind {
    Failed,    // the register cannot be reached or read, or the step failed on it
    Refused,   // the register's rule or the server's rights refused the step
    BadValue,  // a value given to the step is not one (a date, a location, a criterion)
};

struct Failure {
    FailureKind kind = FailureKind::Failed;
    QString message;
};

inline Failure failed(QString message) {
    return {FailureKind::Failed, std::move(message)};
}
inline Failure refused(QString message) {
    return {FailureKind::Refused, std::move(message)};
}
inline Failure badValue(QString message) {
    return {FailureKind::BadValue, std::move(message)};
}

// A value of T, or a Failure.
template <class T = void>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}            // NOLINT
    Result(Failure failure) : v_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T valueOr(T otherwise) const { return ok() ? value() : std::move(otherwise); }
    const Failure& failure() const { return std::get<1>(v_); }
    // The failure's message; empty on success.
    QString message() const { return ok() ? QString() : failure().message; }

private:
    std::variant<T, Failure> v_;
};

// Done, or a Failure.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}  // NOLINT

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Failure& failure() const { return failure_; }
    QString message() const { return ok_ ? QString() : failure_.message; }

private:
    Failure failure_;
    bool ok_ = true;
};

}  // namespace rpt::reg
