#pragma once
// What a digit cell holds, as its owners give it.

#include <QString>

#include <concepts>
#include <variant>

namespace mirtos {

// A cell value: a number or a text. Owners pass 16-bit integers, wider
// integers (late-night fares), floating-point numbers and texts.
class DegitValue {
public:
    DegitValue() : v_(0.0) {}
    template <std::integral T> DegitValue(T n) : v_(static_cast<double>(n)) {}
    DegitValue(double d) : v_(d) {}
    DegitValue(const QString &s) : v_(s) {}
    DegitValue(const char16_t *s) : v_(QString::fromUtf16(s)) {}

    bool isNumber() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return !isNumber(); }
    double number() const { return isNumber() ? std::get<double>(v_) : 0.0; }
    const QString &text() const;

    // Only a text of length 0; a number never is.
    bool isEmptyText() const { return isText() && text().isEmpty(); }
    // The number this value reads as: itself, or a non-empty text that reads
    // as a number (" 0", "00", "-1", "2.5"). Other texts read as nothing.
    bool readsAsNumber(double *out = nullptr) const;
    bool equalsNumber(double n) const;

    // Plain decimal text of a number, without leading zeros; a text as is.
    QString textForm() const;

    friend bool operator==(const DegitValue &, const DegitValue &) = default;

private:
    std::variant<double, QString> v_;
};

} // namespace mirtos
