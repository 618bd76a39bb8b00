/* HSEncode: the Han Xin code encoder library that the label engine loads at
 * run time. Three C entry points; the engine binds them by name. */
#ifndef HSENCODE_H
#define HSENCODE_H

#ifdef __cplusplus
extern "C" {
#endif

#define HSENCODE_API __attribute__((visibility("default")))

/* Encodes length bytes of data (GB 18030 / CP936 text or any bytes) as a Han
 * Xin code symbol. *level is the error correction level 1-4; *version the
 * version 1-84, or 0 for the smallest that holds the data, and receives the
 * version used. The reserved arguments are 0. Encryption is not supported: a
 * non-zero encrypt flag fails. On success returns 0 and sets *grid to side x
 * side bytes (side = getDimsByVersion(*version)), row by row, non-zero for a
 * dark module; the caller releases it with EncodeFree. Any other result is
 * a failure and leaves *grid null. */
HSENCODE_API int Encode(const unsigned char* data, int length, int reserved1, int* level, int reserved2,
                        int encrypt, const unsigned char* key, int key_length, unsigned char** grid,
                        int* version);

/* Releases a grid from Encode (null is allowed). */
HSENCODE_API void EncodeFree(unsigned char* grid);

/* The side of a symbol of the version in modules (2 * version + 21), or 0
 * for a version outside 1-84. */
HSENCODE_API int getDimsByVersion(int version);

/* Function pointer types for callers that bind the library at run time. */
typedef int (*HSEncodeEncodeFn)(const unsigned char*, int, int, int*, int, int, const unsigned char*, int,
                                unsigned char**, int*);
typedef void (*HSEncodeFreeFn)(unsigned char*);
typedef int (*HSEncodeDimsFn)(int);

#ifdef __cplusplus
}
#endif

#endif /* HSENCODE_H */
