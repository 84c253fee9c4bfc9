/*
 * The drill written plainly with C stdio, as a yardstick for the program:
 * the same questions from the same generator, the same bytes and the same
 * flushes, and answers read one word at a time with getc.
 */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* main picks a row at random, prints its second string as the prompt and compares the lower-cased
   reply with its first. Replies come from read_word through one heap buffer that main owns, reuses
   from turn to turn and frees at the end. The word "end" and the end of input both leave the loop
   for the tally. */
static const char *const entries[52][2] = {
    {"adam", "a SK"}, {"bozena", "b slovensky"}, {"cyril", "c slovensky"}, {"david", "d slovensky"},
    {"emil", "e slovensky"}, {"frantisek", "f slovensky"}, {"gustav", "g slovensky"}, {"helena", "h slovensky"},
    {"ivan", "i slovensky"}, {"jozef", "j slovensky"}, {"karol", "k slovensky"}, {"ludvik", "l slovensky"},
    {"maria", "m slovensky"}, {"norbert", "n slovensky"}, {"otakar", "o slovensky"}, {"peter", "p slovensky"},
    {"quido", "q slovensky"}, {"rudolf", "r slovensky"}, {"svatopluk", "s slovensky"}, {"tomas", "t slovensky"},
    {"urban", "u slovensky"}, {"vaclav", "v slovensky"}, {"dvojve", "w slovensky"}, {"xaver", "x slovensky"},
    {"ypsilon", "y slovensky"}, {"zuzana", "z slovensky"},
    {"alpha", "a anglicky"}, {"bravo", "b anglicky"}, {"charlie", "c anglicky"}, {"delta", "d anglicky"},
    {"echo", "e anglicky"}, {"foxtrot", "f anglicky"}, {"golf", "g anglicky"}, {"hotel", "h anglicky"},
    {"india", "i anglicky"}, {"juliett", "j anglicky"}, {"kilo", "k anglicky"}, {"lima", "l anglicky"},
    {"mike", "m anglicky"}, {"november", "n anglicky"}, {"oscar", "o anglicky"}, {"papa", "p anglicky"},
    {"quebec", "q anglicky"}, {"romeo", "r anglicky"}, {"sierra", "s anglicky"}, {"tango", "t anglicky"},
    {"uniform", "u anglicky"}, {"victor", "v anglicky"}, {"whisky", "w anglicky"}, {"x-ray", "x anglicky"},
    {"yankee", "y anglicky"}, {"zulu", "z anglicky"},
};

/* Reads one word, up to the next white space, into *word, growing it as needed. */
static int read_word(char **word, size_t *room)
{
    /* An int, since EOF must stay distinct from all 256 byte values. */
    int c;
    size_t length = 0;
    while ((c = getc(stdin)) != EOF && isspace(c)) {
    }
    if (c == EOF) {
        return 0;
    }
    do {
        /* Keeps a slot free for the terminator: room goes from 0 to 16, and with 15 characters
           stored, 15 + 1 >= 16 grows it to 48. */
        if (length + 1 >= *room) {
            *room = *room * 2 + 16;
            *word = realloc(*word, *room);
            if (*word == NULL) {
                abort();
            }
        }
        (*word)[length++] = (char)c;
    } while ((c = getc(stdin)) != EOF && !isspace(c));
    /* The white space that ended the word goes back, and the next call skips it. */
    if (c != EOF) {
        ungetc(c, stdin);
    }
    (*word)[length] = '\0';
    return 1;
}

int main(void)
{
    char *word = NULL;
    size_t room = 0;
    long right = 0;
    long wrong = 0;

    srand((unsigned)time(NULL));
    for (;;) {
        const char *const *asked = entries[rand() % 52];
        fputs("Napiste slovo hlasky pre pismeno:\n", stdout);
        fputs(asked[1], stdout);
        putc('\n', stdout);
        fflush(stdout);
        /* The order matters: if the first read finds no word, word is still NULL and must not
           reach strcmp. The test precedes folding, so "End" is judged as an answer. */
        if (!read_word(&word, &room) || strcmp(word, "end") == 0) {
            break;
        }
        for (char *c = word; *c != '\0'; ++c) {
            *c = (char)tolower((unsigned char)*c);
        }
        if (strcmp(word, asked[0]) == 0) {
            ++right;
            fputs("Spravne !\n", stdout);
        } else {
            ++wrong;
            fputs("ZLE !, zodpovedajuca znacka je: ", stdout);
            fputs(asked[0], stdout);
            putc('\n', stdout);
        }
        /* Two flushes, matching the two std::endl that drill writes after each verdict. */
        putc('\n', stdout);
        fflush(stdout);
        putc('\n', stdout);
        fflush(stdout);
    }
    printf("Vysledy:\nOK  %ld\nZLE %ld\n", right, wrong);
    free(word);
    /* ferror remembers a write that failed in an earlier turn, where results are ignored; fflush
       then pushes out the tally. Either failure gives status 1. */
    return ferror(stdout) || fflush(stdout) != 0;
}
