// The module that links the workbook libraries (see workbook_library.h).
#include "engine/records/workbook_library.h"
#include "platform/base/module_calls_entry.h"

namespace {

const WorkbookCalls kCalls = {
    .zip =
        {
            .open = zip_open,
            .open_from_source = zip_open_from_source,
            .source_buffer_create = zip_source_buffer_create,
            .source_free = zip_source_free,
            .error_init = zip_error_init,
            .error_fini = zip_error_fini,
            .discard = zip_discard,
            .name_locate = zip_name_locate,
            .stat_init = zip_stat_init,
            .stat_index = zip_stat_index,
            .fopen_index = zip_fopen_index,
            .fread = zip_fread,
            .fclose = zip_fclose,
        },
    .expat =
        {
            .ParserCreate = XML_ParserCreate,
            .ParserFree = XML_ParserFree,
            .SetUserData = XML_SetUserData,
            .SetElementHandler = XML_SetElementHandler,
            .SetCharacterDataHandler = XML_SetCharacterDataHandler,
            .SetEntityDeclHandler = XML_SetEntityDeclHandler,
            .GetBuffer = XML_GetBuffer,
            .ParseBuffer = XML_ParseBuffer,
            .StopParser = XML_StopParser,
            .GetErrorCode = XML_GetErrorCode,
            .ErrorString = XML_ErrorString,
        },
    .freexl =
        {
            .open = freexl_open,
            .close = freexl_close,
            .get_info = freexl_get_info,
            .get_worksheet_name = freexl_get_worksheet_name,
            .select_active_worksheet = freexl_select_active_worksheet,
            .worksheet_dimensions = freexl_worksheet_dimensions,
            .get_cell_value = freexl_get_cell_value,
        },
    .writer =
        {
            .new_opt = workbook_new_opt,
            .validate_sheet_name = workbook_validate_sheet_name,
            .add_worksheet = workbook_add_worksheet,
            .close = workbook_close,
            .write_string = worksheet_write_string,
            .write_number = worksheet_write_number,
            .strerror = lxw_strerror,
        },
};

}  // namespace

KVZ_MODULE_CALLS_ENTRY(KvzWorkbookCalls, kCalls)
