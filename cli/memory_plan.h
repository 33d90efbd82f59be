/* How much memory a convert run lets its files take at once. Each file's
   need is estimated from its pixel size (read from the file's header,
   imageio/image_probe.h) and what the run makes of it; a MemoryGate admits
   a file only while the estimates of the files being converted fit the
   run's limit (--memory-limit; by default half the physical memory, and no
   more than three quarters of what an address-space limit, ulimit -v,
   leaves), so large
   images wait for each other instead of exhausting the machine. A file
   whose estimate alone exceeds the limit runs when nothing else does. The
   gate belongs to the run; nothing here prints. */
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "convert_options.h"
#include "input_set.h"

namespace cli {

/* Bytes converting file with options takes at its peak, by this model per
   pixel: the decoded pixels (4 bytes), the converted planes twice (as
   converted, and as the check reads them back once the decoded pixels are
   gone), half a plane more for a compressed coding, 8 bytes for a preview
   (made for --preview, --report and --manifest); an eighth on top and
   8 MiB for the rest. 0 when the file's size cannot be read (its decoder
   will say why). */
uint64_t estimateMemory(const InputFile& file, const ConvertOptions& options);

/* The default limit for a run on jobs workers: half the physical memory,
   or when an address-space limit (RLIMIT_AS) is set and leaves less, three
   quarters of what it leaves beside the process as it is and the stack and
   malloc arena of every worker. */
uint64_t defaultMemoryLimit(unsigned jobs);

class MemoryGate {
 public:
  explicit MemoryGate(uint64_t limit) : limit_(limit) {}

  /* Admitted bytes, given back when it goes. */
  class Ticket {
   public:
    Ticket(MemoryGate& gate, uint64_t bytes) : gate_(gate), bytes_(bytes) {}
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() { gate_.release(bytes_); }

   private:
    MemoryGate& gate_;
    uint64_t bytes_;
  };

  /* Waits, in the order files ask, until bytes fit beside what is admitted
     (or nothing is). */
  [[nodiscard]] Ticket admit(uint64_t bytes);

 private:
  void release(uint64_t bytes);

  const uint64_t limit_;
  uint64_t admitted_ = 0;
  uint64_t arrived_ = 0; /* turns handed out */
  uint64_t serving_ = 0; /* the turn admitted next */
  std::mutex mutex_;
  std::condition_variable released_;
};

}  // namespace cli
