// The exported functions are defined beside the subsystems they serve; this
// unit checks that the public header stands on its own and that its result
// codes are the values the engine below answers with.
#include "engine/api/korvane.h"
#include "engine/core/result_codes.h"

static_assert(KVZ_OK == kvz_result::kOk);
static_assert(KVZ_ERR_FAILED == kvz_result::kFailed);
static_assert(KVZ_ERR_NO_DOCUMENT == kvz_result::kNoDocument);
static_assert(KVZ_ERR_OPEN == kvz_result::kOpen);
static_assert(KVZ_ERR_SAVE == kvz_result::kSave);
static_assert(KVZ_ERR_NOT_FOUND == kvz_result::kNotFound);
static_assert(KVZ_ERR_PRINT == kvz_result::kPrint);
static_assert(KVZ_ERR_NO_VARIABLE == kvz_result::kNoVariable);
static_assert(KVZ_ERR_DESIGNER_NO_RESULT == kvz_result::kDesignerNoResult);
static_assert(KVZ_ERR_NO_PRINTER == kvz_result::kNoPrinter);
static_assert(KVZ_ERR_NO_DESIGNER == kvz_result::kNoDesigner);
static_assert(KVZ_ERR_DESIGNER_TOO_OLD == kvz_result::kDesignerTooOld);
static_assert(KVZ_ERR_UNCHANGED == kvz_result::kUnchanged);
static_assert(KVZ_ERR_SPOOLER_NOT_ANSWERING == kvz_result::kSpoolerNotAnswering);
