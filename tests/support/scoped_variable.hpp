// An environment variable set (or unset) for one scope, then put back as it was.
//
//   const test::ScopedVariable bots("GW_MP_BOTS", "99");
//   const test::ScopedVariable none("GW_MP_TIME", nullptr);   // unset for the scope
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace gw::test {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace gw::test
