/* Small utilities shared by the readers and the pipeline: owned streams and
   uninitialised byte buffers, a stream's close that passes the first failure
   code through, a heap copy of a path, and the name of a file derived from
   its input ("logo.png" + ".bmp"
   -> "logo.bmp", "logo.bmp" + "_NP_" -> "logo_NP_.bmp"). */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

struct FileCloser {
  void operator()(FILE* stream) const {
    if (stream != nullptr) std::fclose(stream);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;
using ByteBuffer = std::unique_ptr<uint8_t[]>;

/* Bytes in the stream: a regular file's size, or for a stream without a
   descriptor (fmemopen) its end position; 0 for anything else. */
uint64_t streamLength(FILE* stream);
/* Replaces buffer by size bytes, left uninitialised (size 0 gives a buffer
   too): 0, or kResultOutOfMemory when the allocation fails (buffer null then). The one
   place that allocates ByteBuffers. */
int allocateBuffer(ByteBuffer& buffer, size_t size);
/* Closes an open stream; a failed close turns a code of 0 into 1027. */
int closeFileKeepCode(FilePtr& stream, int code);
/* 0, or 1040. */
int duplicatePath(std::unique_ptr<char[]>& copy, const char* text);
/* 0, or kResultTextTooLong when the result with its terminator does not fit size bytes. */
int deriveOutputPath(char* buffer, size_t size, const char* inputPath, const char* suffix);
