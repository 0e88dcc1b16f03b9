// Writes through a null pointer: an access violation that nothing catches.
int main() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
