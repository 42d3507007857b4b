/* A host written from the contract alone, in C: it declares its own records and
   slot tables, loads the plug-in file, reads fields at their documented offsets
   and calls slots by index, stdcall with the object first. It runs from a folder of
   its own and tells the plug-in nothing of where its files are: the libraries given
   after the plug-in must be loaded by the time the instance exists. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#if defined(__i386__)
/* On 32-bit x86, stdcall makes the callee remove its arguments, so host and plug-in must agree on
   it for each slot or the stack is left wrong after a call. On other targets the macro is empty
   and the platform's default convention applies. */
#define STDCALL __attribute__((stdcall))
#else
#define STDCALL
#endif

static int passed, failed;
#define CHECK(cond)                                                      \
  do {                                                                   \
    if (cond) {                                                          \
      ++passed;                                                          \
    } else {                                                             \
      ++failed;                                                          \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
    }                                                                    \
  } while (0)

/* The host object: slot table first, then the fields the plug-in reads. */
struct Host {
  /* The order of the fields is the contract. With 4-byte pointers field4 lies at 4, appWindow at
     12 and waveTables at 16. With 8-byte pointers they lie at 8, 16 and 24, four bytes of padding
     included. */
  void** slots;
  int32_t field4, field8;
  uint32_t appWindow;
  float* waveTables[6];
};

static int32_t commands[16];
static int commandCount;
static const char hostText[] = "raw host";

static intptr_t STDCALL Dispatch(struct Host* self, int32_t tag, int32_t id, int32_t index, intptr_t value) {
  (void)self, (void)index, (void)value;
  /* 42 is the tag main hands to CreatePlugInstance. A call that brings back another one counts as
     a failure without printing a line. */
  if (tag != 42) ++failed;
  if (commandCount < 16) commands[commandCount++] = id;
  if (id == 46) return 0x777;              /* main window */
  if (id == 29) return (intptr_t)hostText; /* host text */
  return 0;
}
static void STDCALL Unused(struct Host* self) {
  (void)self;
  fprintf(stderr, "the plug-in called a slot outside the contract\n");
  ++failed;
}
static void STDCALL Gains(struct Host* self, float* l, float* r, float pan, float vol) {
  (void)self, (void)pan;
  *l = *r = vol;
}

static float tables[6][16384];

int main(int argc, char** argv) {
  void* slots[32];
  struct Host host;
  for (int i = 0; i < 32; ++i) slots[i] = (void*)Unused;
  slots[0] = (void*)Dispatch;
  slots[31] = (void*)Gains;
  memset(&host, 0, sizeof host);
  host.slots = slots;
  host.appWindow = 0x888;
  for (int i = 0; i < 6; ++i) host.waveTables[i] = tables[i];

  if (argc < 2) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  typedef uint8_t*(STDCALL * CreateFn)(struct Host*, int32_t);
  CreateFn create = (CreateFn)dlsym(library, "CreatePlugInstance");
  CHECK(create != NULL);
  if (!create) return 1;
  uint8_t* plug = create(&host, 42);
  CHECK(plug != NULL);
  for (int i = 2; i < argc; ++i) {
    void* loaded = dlopen(argv[i], RTLD_NOW | RTLD_NOLOAD);
    if (!loaded) fprintf(stderr, "the plug-in did not load %s\n", argv[i]);
    CHECK(loaded != NULL);
    if (loaded) dlclose(loaded);
  }

  const size_t p = sizeof(void*);
  int32_t tag;
  memcpy(&tag, plug + p, 4);
  CHECK(tag == 42);
  uint8_t* info;
  memcpy(&info, plug + 2 * p, p);
  int32_t version, flags, numParams;
  const char *longName, *shortName;
  memcpy(&version, info, 4);
  memcpy(&longName, info + p, p);
  memcpy(&shortName, info + 2 * p, p);
  memcpy(&flags, info + 3 * p, 4);
  memcpy(&numParams, info + 3 * p + 4, 4);
  CHECK(version == 1);
  CHECK(strcmp(longName, "Ternion") == 0);
  CHECK(strcmp(shortName, "Ternion") == 0);
  CHECK(flags == 0x0060041D);
  CHECK(numParams == 21);

  CHECK(commandCount == 5);
  CHECK(commands[0] == 13 && commands[1] == 46 && commands[2] == 71 && commands[3] == 29 && commands[4] == 23);

  void** table;
  memcpy(&table, plug, p);
  typedef intptr_t(STDCALL * CommandFn)(uint8_t*, int32_t, int32_t, intptr_t);
  typedef void(STDCALL * NameFn)(uint8_t*, int32_t, int32_t, int32_t, char*);
  typedef void(STDCALL * FreeFn)(uint8_t*);
  CommandFn command = (CommandFn)table[1];
  CHECK(command(plug, 7, 0, 0) == 2);
  CHECK(command(plug, 33, 0, 0) == 0x2C281F);
  CHECK(command(plug, 33, 1, 0) == 0);
  CHECK(command(plug, 1000, 0, 0) == 0);
  char name[64] = "untouched";
  ((NameFn)table[4])(plug, 4, 1, 0, name);
  CHECK(strcmp(name, "Note resonance") == 0);
  ((FreeFn)table[0])(plug);

  dlclose(library);
  printf("RawHost: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
