/* The switch finder over arbitrary command lines. The input is an argument
   vector (elements separated by NUL bytes, as a process receives them); it
   becomes the process's raw command line through setProcessCommandLine, and
   every switch of the run is looked up with its own capacity and with one
   taken from the input, both letter-case modes. Each result and each value
   copied must equal what a plain reading of the switch rules gives, within a
   heap buffer of exactly the capacity. fuzzResult: the "PremultipliedAlpha"
   lookup's result. */
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "fuzz_support.h"
#include "messages.h"
#include "run_entry.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool sameName(const char* a, const char* b, size_t length, bool caseSensitive) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (!caseSensitive) {
      x = static_cast<unsigned char>(std::tolower(x));
      y = static_cast<unsigned char>(std::tolower(y));
    }
    if (x != y) return false;
  }
  return true;
}

/* The rules step by step: tokens, quoted tokens, "/name:value" and
   "/name:\"value\"", first match wins, 1041 when the value has capacity
   characters or more (value then holds what fitted). */
int referenceFind(const char* p, const char* name, bool caseSensitive, size_t capacity, std::string& value) {
  const size_t nameLength = std::strlen(name);
  while (*p != '\0') {
    if (isBlank(*p)) {
      ++p;
    } else if (*p == '"') {
      ++p;
      while (*p != '\0' && *p != '"') ++p;
      if (*p == '"') ++p;
      while (*p != '\0' && !isBlank(*p)) ++p;
    } else if (*p == '/') {
      const char* nameStart = p + 1;
      const char* nameEnd = nameStart;
      while (*nameEnd != '\0' && *nameEnd != ':' && !isBlank(*nameEnd)) ++nameEnd;
      const bool match = size_t(nameEnd - nameStart) == nameLength &&
                         sameName(nameStart, name, nameLength, caseSensitive);
      if (*nameEnd != ':') {
        if (match) return kResultNotFound;
        p = nameStart;
        continue;
      }
      const char* valueStart = nameEnd + 1;
      const char* valueEnd = valueStart;
      const char* after;
      if (*valueStart == '"') {
        valueEnd = ++valueStart;
        while (*valueEnd != '\0' && *valueEnd != '"') ++valueEnd;
        after = *valueEnd == '"' ? valueEnd + 1 : valueEnd;
      } else {
        while (*valueEnd != '\0' && !isBlank(*valueEnd)) ++valueEnd;
        after = valueEnd;
      }
      if (match) {
        const size_t length = size_t(valueEnd - valueStart);
        if (length < capacity) {
          value.assign(valueStart, length);
          return kResultOk;
        }
        value.assign(valueStart, capacity == 0 ? 0 : capacity - 1);
        return kResultTextTooLong;
      }
      p = after;
    } else {
      while (*p != '\0' && !isBlank(*p)) ++p;
    }
  }
  return kResultNotFound;
}

int checkLookup(const char* name, bool caseSensitive, size_t capacity) {
  std::unique_ptr<char[]> buffer(new char[capacity]);
  std::memset(buffer.get(), 0x7F, capacity);
  const int result = findSwitch(name, caseSensitive, buffer.get(), capacity);
  std::string expected;
  FUZZ_CHECK_EQ(result, referenceFind(processCommandLine(), name, caseSensitive, capacity, expected));
  if (result != kResultNotFound && capacity != 0) {
    FUZZ_CHECK(std::memchr(buffer.get(), '\0', capacity) != nullptr);
    FUZZ_CHECK_EQ(std::strlen(buffer.get()), expected.size());
    FUZZ_CHECK(std::memcmp(buffer.get(), expected.data(), expected.size()) == 0);
  }
  return result;
}

struct RunSwitch {
  const char* name;
  size_t capacity;  /* integer switches read through a 20-byte text */
  bool integer;
};
constexpr RunSwitch kRunSwitches[] = {{"PremultipliedAlpha", 16, false},
                                      {"HeaderType", 32, false},
                                      {"StrideAlign", 20, true},
                                      {"BitFieldEndian", 8, false},
                                      {"Width", 20, true}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  const size_t otherCapacity = input.byte() % 64;
  std::vector<std::string> elements(1);
  for (size_t i = 0; i < input.size; ++i) {
    if (input.data[i] == 0) {
      elements.emplace_back();
    } else {
      elements.back() += static_cast<char>(input.data[i]);
    }
  }
  std::vector<char*> argv;
  for (std::string& element : elements) argv.push_back(element.data());
  setProcessCommandLine(static_cast<int>(argv.size()), argv.data());

  for (const RunSwitch& runSwitch : kRunSwitches) {
    for (bool caseSensitive : {false, true}) {
      const int result = checkLookup(runSwitch.name, caseSensitive, runSwitch.capacity);
      checkLookup(runSwitch.name, caseSensitive, otherCapacity);
      if (runSwitch.name == kRunSwitches[0].name && !caseSensitive) fuzzResult = result;
      if (runSwitch.integer) {
        int32_t value = 0x5A5A5A5A;
        const int intResult = findIntSwitch(runSwitch.name, caseSensitive, value);
        FUZZ_CHECK_EQ(intResult, result);
        if (intResult != kResultOk) FUZZ_CHECK_EQ(value, 0x5A5A5A5A);
      }
    }
  }
  return 0;
}
