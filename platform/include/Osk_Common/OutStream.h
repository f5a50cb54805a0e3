#pragma once
// Text output streams: to a file, or to memory.

#include <Osk_Common/Export.h>

#include <Kiv/StringBase.h>

#include <cstdio>
#include <string>

namespace Osk_Common {

class OSK_COMMON_API OutStream {
public:
    virtual ~OutStream() = default;
    virtual void write(const char* data, std::size_t length) = 0;
    // False once any write has failed (a full disk, a file that did not open).
    virtual bool isGood() const = 0;

    void write(const char* text);
    void write(const Kiv::StringBase<char>& text) { write(text.c_str(), text.GetLength()); }
    OutStream& operator<<(const char* text) {
        write(text);
        return *this;
    }
    OutStream& operator<<(const Kiv::StringBase<char>& text) {
        write(text);
        return *this;
    }
};

// Writes into a file, replacing what was there.
class OSK_COMMON_API TextFileOutStream : public OutStream {
public:
    explicit TextFileOutStream(const char* path);
    ~TextFileOutStream() override;
    TextFileOutStream(const TextFileOutStream&) = delete;
    TextFileOutStream& operator=(const TextFileOutStream&) = delete;

    void write(const char* data, std::size_t length) override;
    using OutStream::write;
    bool isGood() const override { return m_file != nullptr && m_good; }
    bool isOpen() const { return m_file != nullptr; }
    // Flushes and closes; false when anything written was lost.
    bool close();

private:
    std::FILE* m_file = nullptr;  // owned
    bool m_good = true;
};

// Collects the text in memory.
class OSK_COMMON_API TextMemOutStream : public OutStream {
public:
    explicit TextMemOutStream(const char* initial = "");
    void write(const char* data, std::size_t length) override { m_text.append(data, length); }
    using OutStream::write;
    bool isGood() const override { return true; }
    Kiv::StringBase<char> GetValue() const { return Kiv::StringBase<char>(m_text); }

private:
    std::string m_text;
};

}  // namespace Osk_Common
