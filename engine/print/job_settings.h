// The print processor's per-job printer settings: zeroed when a job begins,
// filled by the printer language from the driver's private settings block,
// read back by the same language while it writes the job. A keep flag of 1
// means no command is sent and the printer's own setting stays.
#pragma once

#include <cstdint>

struct JobSettings {
  std::int32_t keep_speed = 0;
  std::int32_t print_speed = 0;  // inches per second
  std::int32_t slew_speed = 0;
  std::int32_t backfeed_speed = 0;
  std::int32_t keep_darkness = 0;
  std::int32_t relative_darkness_flag = 0;  // 1 relative, 0 absolute
  std::int32_t relative_darkness = 0;
  std::int32_t absolute_darkness = 0;
  std::int32_t keep_media_type = 0;
  std::int32_t media_type = 0;  // 0 direct thermal, 1 thermal transfer
  std::int32_t keep_media_tracking = 0;
  std::int32_t media_tracking = 0;  // 0 continuous, 1 gap/web, 2 black mark
  std::int32_t print_mode = 0;      // 0 none, 1 tear-off, 2 peel-off, 3 rewind, 4 cutter, 5 applicator
  std::int32_t keep_label_top = 0;
  std::int32_t label_top = 0;  // dots
  // A left shift of the label image, only ever from the print queue: 1
  // sends it.
  std::int32_t send_label_shift = 0;
  std::int32_t label_shift = 0;  // dots, positive to the left
  std::int32_t keep_tear_off = 0;
  std::int32_t tear_off = 0;  // dots
  std::int32_t backfeed_kind = 0;
  std::int32_t backfeed_percent = 0;
  // Cutter: 0 every label, 1 after the copies of a label, 2 once at the end
  // of the job, 3 every N labels.
  std::int32_t cut_mode = 0;
  std::int32_t cut_interval = 0;
  std::int32_t quantity_override = 0;
  // Without cutter: 0 and 2 no pause, 1 pause after each label, 3 every N
  // labels, 4 after the copies of a label.
  std::int32_t quantity_mode = 0;
  std::int32_t pause_interval = 0;
  std::int32_t graphics_compressed = 0;
  std::int32_t error_reprint = 0;  // 0 on, 1 off, 2 not sent
  std::int32_t skip_media_feed = 0;
  std::int32_t power_up_action = 0;  // 0 F, 1 N, 2 L, 3 C
  std::int32_t head_close_action = 0;

  bool operator==(const JobSettings&) const = default;
};
