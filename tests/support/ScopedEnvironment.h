// Environment variables set for one test and put back afterwards.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <map>
#include <optional>
#include <string>

// Set and Unset save a variable's state before changing it, and the destructor restores it. An
// empty optional means the variable was not set, which differs from set but empty.
class ScopedEnvironment {
public:
    void Set(const char* name, const QByteArray& value) {
        Remember(name);
        qputenv(name, value);
    }
    void Unset(const char* name) {
        Remember(name);
        qunsetenv(name);
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value.has_value())
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    // Only the first state is kept: after "fr", Set "de", Set "en", the destructor restores "fr".
    void Remember(const char* name) {
        if (saved_.count(name)) return;
        if (qEnvironmentVariableIsSet(name))
            saved_[name] = qgetenv(name);
        else
            saved_[name] = std::nullopt;
    }
    std::map<std::string, std::optional<QByteArray>> saved_;
};
