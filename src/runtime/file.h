#pragma once

#include "platform/files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelicardia {

class InputStream {
public:
    virtual ~InputStream() = default;
    virtual std::size_t read(void* buffer, std::size_t count) = 0; // bytes read
    virtual std::int64_t skip(std::int64_t count) = 0;             // bytes moved
    virtual bool is_open() const = 0;
    virtual std::uint64_t size() const = 0;
    virtual bool seek(std::uint64_t position) = 0;
    virtual std::uint64_t tell() const = 0;
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual std::size_t write(const void* buffer, std::size_t count) = 0; // bytes written
    virtual bool is_open() const = 0;
    virtual std::uint64_t size() const = 0;
    virtual bool seek(std::uint64_t position) = 0;
    virtual std::uint64_t tell() const = 0;
};

enum class FileMode {
    read,       // the file must exist
    write,      // created, or emptied when it exists
    append,     // created, or kept and positioned at its end
    read_write, // created, or kept
};

// A file opened by its constructor and closed by its destructor. The name is expanded with
// expand_path and found without regard to case. Every operation on a file that is not open
// returns 0 or false and does nothing.
class File final : public InputStream, public OutputStream {
public:
    File(std::u16string_view path, FileMode mode,
         platform::Symlinks links = platform::Symlinks::follow);

    std::size_t read(void* buffer, std::size_t count) override;
    std::int64_t skip(std::int64_t count) override;
    bool is_open() const override;
    std::uint64_t size() const override;
    bool seek(std::uint64_t position) override;
    std::uint64_t tell() const override;
    std::size_t write(const void* buffer, std::size_t count) override;

    // Pushes the file's data to the disk.
    bool flush();

private:
    platform::FileHandle m_handle;
};

// Reads the rest of the stream, at most maximum bytes. An even count that starts with the
// UTF-16LE byte order mark fills wide (without the mark) and returns true; anything else fills
// narrow and returns false. Nothing is filled when the stream gives fewer bytes than expected.
bool read_text(InputStream& stream, std::string& narrow, std::u16string& wide, std::size_t maximum);

// read_text, with 8-bit text decoded as UTF-8.
std::u16string read_text_wide(InputStream& stream, std::size_t maximum);

} // namespace pelicardia
