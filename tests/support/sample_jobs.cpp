/*
 * Builds the sample jobs with the program's start-up, StartFreshJob, using scripted services on a
 * program folder that does not exist; the quotable job then sets motor and fan figures and marks
 * both data sets done.
 */
#include "tests/support/sample_jobs.h"

#include "core/front/job_start.h"
#include "tests/support/scripted_services.h"

namespace korvash::test {

SampleJob FreshJob() {
  SampleJob job;
  const ScriptedServices services("/nonexistent");
  StartFreshJob(job.session, job.state, services);
  return job;
}

SampleJob QuotableJob() {
  SampleJob job = FreshJob();
  Session& s = job.session;
  s.MotorHP = 100;
  s.MotorSpeed = 1780;
  s.DBSE = 80;
  s.FanBlades = 8;
  s.FanSpeed = 178;
  s.Ratio = 10;
  s.MotorDataDone = true;
  s.DSDataDone = true;
  return job;
}

}  // namespace korvash::test
