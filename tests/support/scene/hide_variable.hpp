// GW_HIDE set for one test's scope, then put back as it was (or unset).
//
//   const test::HideVariable hide("barrel");   // hides models named "barrel"
//   const test::HideVariable keep;             // only restores at the end
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace gw::test {

class HideVariable {
public:
    HideVariable() {
        if (const char* old = std::getenv("GW_HIDE")) old_ = old;
    }
    // Absent: GW_HIDE unset for the scope.
    explicit HideVariable(const std::optional<std::string>& value) : HideVariable() {
        if (value)
            setenv("GW_HIDE", value->c_str(), 1);
        else
            unsetenv("GW_HIDE");
    }
    explicit HideVariable(const char* value) : HideVariable(std::optional<std::string>(value)) {}
    ~HideVariable() {
        if (old_)
            setenv("GW_HIDE", old_->c_str(), 1);
        else
            unsetenv("GW_HIDE");
    }
    HideVariable(const HideVariable&) = delete;
    HideVariable& operator=(const HideVariable&) = delete;

private:
    std::optional<std::string> old_;
};

}  // namespace gw::test
