/* The batch entry: one run from the argument vector to the walk's result. */
#include "run_entry.h"

#include "conversion_job.h"
#include "run_arguments.h"
#include "walk.h"

#include <utility>

int runBatch(BatchSession& session, int count, char** vector) {
  session.lastDone.clear();
  ConversionJob job;
  const int result = readRunArguments(count, vector, session.runColour, job);
  if (result != 0) return result;
  job.recordColour = session.runColour;
  const int walked = walkInput(job, vector, session.nestLimit);
  session.lastDone = std::move(job.lastDone);
  return walked;
}

int exitStatusOf(int result) {
  const int status = result & 0xFF;
  return status == 0 && result != 0 ? 1 : status;
}
