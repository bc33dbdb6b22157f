// The clock marvex bench measures with: CPU time of the calling thread, so
// that time the machine gives to other work is not counted.
#pragma once

// Seconds of CPU time the calling thread has used; only differences mean anything.
double threadCpuSeconds();
