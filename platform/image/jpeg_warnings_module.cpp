// Whether a JPEG that made libjpeg warn is whole, part of the GraphicsMagick
// module (whose JPEG coder is libjpeg). GraphicsMagick keeps the first
// warning of a decode only, and the first may be a harmless one (an unknown
// JFIF version) before the one that tells of data cut short; so a JPEG that
// warned is read once more here with libjpeg itself, at its smallest scale
// (the entropy data is decoded whole at any scale, and that is where data
// runs out), and every warning it raises is judged.
//
// The rule: a picture whose every row came from the file is whole; one
// where libjpeg had to make up data is not. Stray bytes between segments,
// scan parameters a sequential decoder ignores (Se=0), an unknown JFIF
// version or Adobe transform code, a bad ICC marker leave every pixel as
// the file has it. "Premature end of JPEG file" is libjpeg reaching the
// end of the data, before or after the last scan's data: it alone says
// nothing; whether the decoder then had to go on without data says it all
// ("premature end of data segment", a scan's data that ran out, or scans
// never read).
#include <csetjmp>
#include <cstdio>

// jpeglib.h uses FILE and size_t without including <cstdio>: it comes after
// it, and jerror.h after jpeglib.h.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "platform/image/image_decoders_internal.h"

namespace platform::image_detail {

namespace {

// libjpeg's error manager, with what its warnings told.
struct Judge {
  jpeg_error_mgr err;
  std::jmp_buf failed;
  bool madeUp = false;      // a warning of data made up or garbled
  bool endReached = false;  // the data ended before an end marker
};

[[noreturn]] void Fail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<Judge*>(cinfo->err)->failed, 1);
}

void Note(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // a trace message
  auto* judge = reinterpret_cast<Judge*>(cinfo->err);
  switch (cinfo->err->msg_code) {
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_ICC:
      break;
    case JWRN_EXTRANEOUS_DATA: {
      // Bytes before a restart marker are left over from an interval the
      // decoder read differently from the file: its data is garbled.
      const int marker = cinfo->err->msg_parm.i[1];
      if (marker >= 0xD0 && marker <= 0xD7) judge->madeUp = true;
      break;
    }
    case JWRN_JPEG_EOF:
      judge->endReached = true;
      break;
    default:  // data ran out inside a scan, a bad code, a lost restart marker, ...
      judge->madeUp = true;
      break;
  }
}

// True when every coefficient of a progressive JPEG got all its bits: the
// scans that were read sent them all.
bool AllCoefficientsComplete(const jpeg_decompress_struct& cinfo) {
  if (cinfo.coef_bits == nullptr) return false;
  for (int c = 0; c < cinfo.num_components; ++c) {
    for (int k = 0; k < DCTSIZE2; ++k) {
      if (cinfo.coef_bits[c][k] != 0) return false;
    }
  }
  return true;
}

// Decodes the JPEG; false when libjpeg failed. dataComplete: whether the
// data held every row, though it may end before the end marker. Nothing
// here may need a destructor: a failure leaves by longjmp.
bool Decode(jpeg_decompress_struct& cinfo, Judge& judge, const std::uint8_t* data, size_t size,
            bool& dataComplete) {
  if (setjmp(judge.failed) != 0) return false;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
  cinfo.scale_num = 1;
  cinfo.scale_denom = 8;
  cinfo.dct_method = JDCT_IFAST;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.do_block_smoothing = FALSE;
  if (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_GRAYSCALE)
    cinfo.out_color_space = JCS_GRAYSCALE;
  if (!jpeg_start_decompress(&cinfo)) return false;
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.output_width * cinfo.output_components, 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1) return false;
  }
  // Where the end of the data came before the last row: a progressive JPEG
  // is whole when its scans sent every bit of every coefficient; arithmetic
  // decoding says nothing when its data runs out, and a sequential JPEG in
  // several scans may lack whole scans, so neither is taken as whole.
  if (!judge.endReached)
    dataComplete = true;
  else if (cinfo.progressive_mode)
    dataComplete = !cinfo.arith_code && AllCoefficientsComplete(cinfo);
  else
    dataComplete = !cinfo.arith_code && !jpeg_has_multiple_scans(&cinfo);
  return jpeg_finish_decompress(&cinfo) == TRUE;
}

}  // namespace

bool JpegIsWhole(const std::uint8_t* data, size_t size) {
  if (data == nullptr || size == 0) return false;
  jpeg_decompress_struct cinfo{};
  Judge judge{};
  cinfo.err = jpeg_std_error(&judge.err);
  judge.err.error_exit = Fail;
  judge.err.emit_message = Note;
  jpeg_create_decompress(&cinfo);
  bool dataComplete = false;
  const bool decoded = Decode(cinfo, judge, data, size, dataComplete);
  jpeg_destroy_decompress(&cinfo);
  return decoded && !judge.madeUp && dataComplete;
}

}  // namespace platform::image_detail
