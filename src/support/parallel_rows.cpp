/*
 * Answers the worker count and index questions from the OpenMP runtime.
 */
#include "support/parallel_rows.h"

#include <omp.h>

int32_t rowWorkerCount() { return omp_get_max_threads(); }
int32_t rowWorkerIndex() { return omp_get_thread_num(); }
