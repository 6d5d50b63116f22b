#pragma once
// Info strings: "\key\value" pairs in a normal form of 1,024 bytes and a big form of 20,480 bytes.

enum : int {
    MAX_INFO_STRING = 1024,
    BIG_INFO_STRING = 20480,
    MAX_INFO_KEY = 8192,
    MAX_INFO_VALUE = 8192,
};

// The value of the first pair whose key equals key ignoring case ("" when none). The result
// lives in one of the calling thread's two result buffers: valid across one further call.
const char *Info_ValueForKey(const char *s, const char *key);
// Reads the pair at *head into keyBuf and valBuf (each as large as the string) and advances *head.
void Info_NextKeyValue(const char **head, char *keyBuf, char *valBuf);
void Info_RemoveKey(char *s, const char *key);
void Info_RemoveKey_Big(char *s, const char *key);
void Info_SetValueForKey(char *s, const char *key, const char *value);
void Info_SetValueForKey_Big(char *s, const char *key, const char *value);
bool Info_Validate(const char *s);
// Whether every key and value is short enough for Info_ValueForKey, which drops the level on a
// longer one: texts from files are checked with this before their keys are read.
bool Info_PairsFit(const char *s);
// Registers the result buffers with memory tracking (the string module's routine calls it).
void Info_RegisterStaticBuffers();
