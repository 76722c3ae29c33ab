/* The C tests' checks: one that fails says where and what, and is counted
 * in `failures`, which the program's exit status reports. */
#ifndef SCOREVUE_TESTS_CAPI_EXPECT_H
#define SCOREVUE_TESTS_CAPI_EXPECT_H

#include <stdio.h>

/* Being static, this is a separate count in each source file that includes the header, so a
   failure counted in one file does not show in another's total. */
static int failures = 0;

/* A failed check does not stop the test: the lines after it still run. The do-while makes the
   macro one statement, so it can stand unbraced before an else. */
#define EXPECT(condition)                                                     \
  do {                                                                        \
    if (!(condition)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                             \
    }                                                                         \
  } while (0)

/* The call runs once and its result is kept in `got_`, so printing it does not repeat side
   effects; a call `f()` returning 4 where 2 is expected prints "f() gave 4, not 2". */
#define EXPECT_STATUS(call, status)                                                             \
  do {                                                                                          \
    int got_ = (call);                                                                          \
    if (got_ != (status)) {                                                                     \
      fprintf(stderr, "%s:%d: %s gave %d, not %s\n", __FILE__, __LINE__, #call, got_, #status); \
      ++failures;                                                                               \
    }                                                                                           \
  } while (0)

#endif
