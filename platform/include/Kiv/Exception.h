#pragma once
// Base of the exceptions thrown by the platform libraries: copyable, carries a message.

#include <Kiv/Export.h>

#include <exception>
#include <string>

namespace Kiv {

class KIV_API Exception : public std::exception {
public:
    Exception() = default;
    explicit Exception(std::string message)
        : m_message(std::move(message)) {}
    ~Exception() override = default;

    const char* what() const noexcept override { return m_message.c_str(); }
    const std::string& GetMessage() const { return m_message; }

protected:
    void SetMessage(std::string message) { m_message = std::move(message); }

private:
    std::string m_message;
};

}  // namespace Kiv
