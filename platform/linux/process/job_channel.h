// Linux backend, jobs: the channel on which processes reach the watcher,
// a socket that carries one pidfd per message.
#pragma once

// Sends `pidfd` to the watcher on `channel`: 0 once it is on its way, or
// the errno of the failure, EAGAIN when the watcher takes no more. The
// watcher needs no time to take it: one still on its way when the job
// closes is killed too.
int send_pidfd(int channel, int pidfd);

// The next pidfd waiting on `channel`: -1 when none is there, 0 at its
// end. A message without one is passed over, and so is an error that the
// socket reports once (a reset), which comes before what is still queued.
int receive_pidfd(int channel);
