/*
 * Creates an image and one layer through the installed library and exits with 0 only if exactly
 * one layer is counted.
 */
#include <stdio.h>

#include <pollux.h>

int main(void) {
    PLX_CreateImage(NULL, 16, 16, 8, 0);
    if (PLX_CreateLayer(1, 16, 16) != 1) return 1;
    int count = PLX_GetLayerCount();
    PLX_DeleteImage();
    printf("installed pollux: %d layer\n", count);
    return count == 1 ? 0 : 1;
}
