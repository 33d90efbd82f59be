/* The batch entry: one run from the argument vector to the walk's result. */
#include "run_entry.h"

#include "conversion_job.h"

#include <cstdio>
#include "run_arguments.h"
#include "walk.h"

#include <utility>

// Refused arguments end the run before a job exists, leaving lastDone empty; otherwise the job's
// lastDone reaches the session even when the walk failed.
int runBatch(BatchSession& session, int count, char** vector) {
  session.lastDone.clear();
  RunOptions options;
  const int result = readRunArguments(count, vector, session.runColour, options);
  if (result != 0) return result;
  options.recordColour = session.runColour;
  ConversionJob job(options);
  const int walked = walkInput(job, session.nestLimit);
  session.lastDone = std::move(job.ledger.lastDone);
  return walked;
}

int exitStatusOf(int result) {
  const int status = result & 0xFF;
  // 514 gives 2, but 512 would mask to 0 and read as success, so it becomes 1.
  return status == 0 && result != 0 ? 1 : status;
}
