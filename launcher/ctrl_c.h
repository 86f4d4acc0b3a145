// Ctrl+C around a launch that will be waited for.
#pragma once

// From now on Ctrl+C does not end the command, and the child still gets
// its own effect of it.
void survive_ctrl_c_from_now();
