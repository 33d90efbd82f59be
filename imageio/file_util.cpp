/* Owned buffers and streams, path copies and derived file names. */
#include "file_util.h"

#include <sys/stat.h>

#include <cstring>
#include <new>

#include "messages.h"

uint64_t streamLength(FILE* stream) {
  const int descriptor = fileno(stream);
  if (descriptor >= 0) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    return static_cast<uint64_t>(status.st_size);
  }
  const long at = std::ftell(stream);
  if (at < 0 || std::fseek(stream, 0, SEEK_END) != 0) return 0;
  const long end = std::ftell(stream);
  std::fseek(stream, at, SEEK_SET);
  return end < 0 ? 0 : static_cast<uint64_t>(end);
}

int allocateBuffer(ByteBuffer& buffer, size_t size) {
  buffer.reset();  /* the old buffer goes before the new one is asked for */
  buffer.reset(new (std::nothrow) uint8_t[size]);
  return buffer ? kResultOk : kResultOutOfMemory;
}

int closeFileKeepCode(FilePtr& stream, int code) {
  if (!stream) return code;
  const int closed = std::fclose(stream.release());
  return (closed != 0 && code == kResultOk) ? kResultFileError : code;
}

int duplicatePath(std::unique_ptr<char[]>& copy, const char* text) {
  const size_t length = std::strlen(text);
  copy.reset(new (std::nothrow) char[length + 1]);
  if (!copy) return kResultOutOfMemory;
  std::memcpy(copy.get(), text, length + 1);
  return kResultOk;
}

int deriveOutputPath(char* buffer, size_t size, const char* inputPath, const char* suffix) {
  if (size > 0) buffer[0] = '\0';
  const size_t inputLength = std::strlen(inputPath);
  const char* lastDot = std::strrchr(inputPath, '.');
  const char* lastSeparator = nullptr;
  for (const char* p = inputPath + inputLength; p > inputPath; --p) {
    if (p[-1] == '/' || p[-1] == '\\') {
      lastSeparator = p - 1;
      break;
    }
  }
  /* A '.' in a directory name is no extension. */
  const char* extension = (lastDot != nullptr && (lastSeparator == nullptr || lastDot > lastSeparator)) ? lastDot : nullptr;
  const size_t stemLength = extension != nullptr ? static_cast<size_t>(extension - inputPath) : inputLength;

  /* A suffix with its own extension replaces the input's ("logo.png" + ".bmp");
     one without keeps it ("logo.bmp" + "_NP_" -> "logo_NP_.bmp"). A final '.'
     of the suffix is dropped. */
  size_t suffixLength = std::strlen(suffix);
  const char* suffixDot = std::strrchr(suffix, '.');
  const char* tail = "";
  if (suffixDot != nullptr) {
    if (suffixDot == suffix + suffixLength - 1) --suffixLength;
  } else if (extension != nullptr) {
    tail = extension;
  }
  const size_t tailLength = std::strlen(tail);
  if (stemLength + suffixLength + tailLength >= size) return kResultTextTooLong;

  std::memcpy(buffer, inputPath, stemLength);
  std::memcpy(buffer + stemLength, suffix, suffixLength);
  std::memcpy(buffer + stemLength + suffixLength, tail, tailLength + 1);
  return kResultOk;
}
