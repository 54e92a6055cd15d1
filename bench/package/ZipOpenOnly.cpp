// Opens the archive named by the argument with libzip and closes it: the least that
// a lookup through libzip costs as a whole process, beside which the category
// lookup's own figure reads.
#include <zip.h>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    int error = 0;
    zip_t* archive = zip_open(argv[1], ZIP_RDONLY, &error);
    if (!archive)
        return 1;
    zip_discard(archive);
    return 0;
}
