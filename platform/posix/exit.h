// Linux backend: how the process ends.
#pragma once

// From now on ExitProcess with 128 + `number`, the exit code of a child
// that signal `number` ended, ends this process by that signal itself: a shell that
// runs the command in a loop then sees the interruption, as it would for
// the child, and stops.
void relay_signal_at_exit(int number);
