#pragma once
// Reads a wave configuration document, from a file or from memory, and hands
// its elements to a builder and its errors to a reporter.

#include <Osk_Model/Export.h>

namespace Osk_Model {

class IBuilder;
class IReporter;

class OSK_MODEL_API OskReader {
public:
    OskReader() = delete;

    // Thrown by a builder to end a read early (the user cancelled it): the
    // read answers false and reports nothing.
    struct OSK_MODEL_API Stopped {};

    // True when the document was parsed and the reporter holds no error
    // afterwards. No exception leaves these calls (a builder's Stopped ends
    // the read with false). The document is outside
    // input: nothing it names outside itself (external grammars or entities)
    // is fetched, and entity expansion is bounded.
    static bool readConfigurationFile(const char* path, IBuilder& builder, IReporter& reporter);
    static bool readConfigurationString(const char* text, IBuilder& builder, IReporter& reporter);
};

}  // namespace Osk_Model
