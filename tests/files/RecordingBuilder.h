#pragma once
// Builder and reporter that record what the reader hands them, standing for
// the builder and viewer side in the reader's tests.

#include <Osk_Model/IBuilder.h>
#include <Osk_Model/IReporter.h>

#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/util/TransService.hpp>

#include <functional>
#include <string>
#include <vector>

namespace Osk_Model::test {

inline std::string utf8(const XMLCh* text) {
    xercesc::TranscodeToStr bytes(text, "UTF-8");
    return reinterpret_cast<const char*>(bytes.str());
}

// Each call becomes one line: "start <name> [attr=value ...]", "property <text>",
// "end <name>".
class RecordingBuilder : public Osk_Model::IBuilder {
public:
    void processStartElement(const StringBase& name, xercesc::AttributeList* attributes) override {
        std::string line = "start " + name.str();
        for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i)
            line += " " + utf8(attributes->getName(i)) + "=" + utf8(attributes->getValue(i));
        calls.push_back(line);
        if (onStart)
            onStart(name);
    }
    void addProperty(const StringBase& value) override {
        calls.push_back("property " + value.str());
    }
    void processEndElement(const StringBase& name) override {
        calls.push_back("end " + name.str());
    }

    // Only the property texts, in order.
    std::vector<std::string> properties() const {
        std::vector<std::string> result;
        for (const std::string& call : calls)
            if (call.rfind("property ", 0) == 0)
                result.push_back(call.substr(9));
        return result;
    }

    std::vector<std::string> calls;
    std::function<void(const StringBase&)> onStart;  // runs after recording a start
};

class RecordingReporter : public Osk_Model::IReporter {
public:
    void setError(const StringBase& text) override { errors.push_back(text.str()); }
    bool hasError() const override { return !errors.empty(); }
    void clearError() override { errors.clear(); }
    void setWarning(const StringBase& text) override { warnings.push_back(text.str()); }
    bool hasWarning() const override { return !warnings.empty(); }
    void clearWarning() override { warnings.clear(); }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

}  // namespace Osk_Model::test
