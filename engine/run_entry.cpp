/* The batch entry: one run from the argument vector to the walk's result. */
#include "run_entry.h"

#include "conversion_job.h"
#include "run_arguments.h"
#include "walk.h"

int runBatch(BatchSession& session, int count, char** vector) {
  ConversionJob job;
  const int result = readRunArguments(count, vector, session.runColour, job);
  if (result != 0) return result;
  job.recordColour = session.runColour;
  return walkInput(job, vector, session.nestLimit);
}

int exitStatusOf(int result) {
  const int status = result & 0xFF;
  return status == 0 && result != 0 ? 1 : status;
}
