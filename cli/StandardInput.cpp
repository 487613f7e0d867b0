/*
 * Lets commands take a named file or "-" for the console's input. For "-", OpenInput reads the
 * stream through ReadSmallStream, copies the bytes into a memory file with WriteAll and hands its
 * descriptor to ImageFile, while ReadSmallInput stops at the bytes. Any other name goes straight
 * to the file readers.
 */
#include "cli/StandardInput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "res/CliTexts.h"

namespace zentrova {

namespace {

// Writes all of `bytes` into `fd`; false with errno set when it cannot.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    // write may take fewer bytes than offered: of 100 with 60 taken, the next call offers the last
    // 40.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string InputShownName(const std::string& name) {
  return NamesStandardInput(name) ? FormatText(CliText::StandardInput) : name;
}

ImageFile OpenInput(const std::string& name, const Console& console, std::size_t limit,
                    int& error) {
  if (!NamesStandardInput(name)) {
    ImageFile file(name, FileShare::Shared);
    error = file.Error();
    return file;
  }
  const SmallFile input = ReadSmallStream(::fileno(console.in), limit);
  error = input.tooLarge ? EFBIG : input.error;
  if (error != 0) return {};
  FileDescriptor held(::memfd_create("stdin", MFD_CLOEXEC));
  // WriteAll is not run when memfd_create failed, so errno still tells of the first failure.
  if (!held.IsOpen() || !WriteAll(held.Get(), input.bytes)) {
    error = errno;
    return {};
  }
  ImageFile file(std::move(held), FileShare::Shared);
  error = file.Error();
  return file;
}

SmallFile ReadSmallInput(const std::string& name, const Console& console, std::size_t limit) {
  if (NamesStandardInput(name)) return ReadSmallStream(::fileno(console.in), limit);
  return ReadSmallFile(name, limit);
}

std::string InputIdentityName(const std::string& name, const Console& console) {
  if (!NamesStandardInput(name)) return name;
  return "/dev/fd/" + std::to_string(::fileno(console.in));
}

}  // namespace zentrova
