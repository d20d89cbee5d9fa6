/* A plain C host: creates a canvas, a few layers, and checks what it reads back. */
#include <stdio.h>
#include <string.h>

#include "pollux.h"

/* Runs a fixed sequence of calls through the C header and counts failed checks instead of stopping
   at the first, so one run reports them all. The order matters: the layer checks read the state
   that the calls above them built. The exit code is 0 only when the count is still zero. */
static int failures = 0;
#define CHECK(cond)                                                  \
    do {                                                             \
        if (!(cond)) {                                               \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                              \
        }                                                            \
    } while (0)

int main(void) {
    int32_t left = -1, top = -1, right = -1, bottom = -1;
    int buffer = 7;

    PLX_CreateImage(NULL, 64, 32, 16, 0);
    CHECK(PLX_CreateLayer(1, 64, 32) == 1);
    CHECK(PLX_CreateLayer(2, 64, 32) == 1);
    /* This id is refused, and the refusal must add no layer: the count below is still 2. */
    CHECK(PLX_CreateLayer(272, 64, 32) == 0);
    PLX_SetLayerOptions(2, 1, 0, 100, "Multiply");
    PLX_SetLayer(2);
    CHECK(PLX_GetLayerNum() == 2);
    CHECK(PLX_GetLayerCount() == 2);
    CHECK(PLX_IsLayerTransparent(2) == 1);
    CHECK(PLX_IsLayerTransparent(1) == 0);
    CHECK(PLX_IsSingleColor(1) == 1);
    PLX_FindDataExtentsLayer(1, &left, &top, &right, &bottom);
    /* The extents are inclusive, so 64 x 32 ends at 63 and 31. */
    CHECK(left == 0 && top == 0 && right == 63 && bottom == 31);
    CHECK(PLX_Floor(-2.0f) == -3.0f);
    CHECK(BankAdrs(&buffer) == &buffer);
    PLX_SetLastError("host says hello");
    CHECK(strcmp(PLX_GetLastError(), "host says hello") == 0);
    CHECK(PLX_IsDisplayChanged() == 0);
    PLX_DeleteImage();
    CHECK(PLX_GetLayerCount() == 0);
    if (failures == 0) printf("c host: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
