#include "client/core/print_log_store.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

platform::UString PrintLogDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return platform::Format(u"%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void CTqzPrintLogStore::SetPath(std::string path) {
  std::lock_guard lock(m_mutex);
  m_path = std::move(path);
}

bool CTqzPrintLogStore::Keep(const CTqzPrintLogData& data) {
  Json::Value line(Json::objectValue);
  line["template"] = platform::ToUtf8(data.m_templateId);
  line["printer"] = platform::ToUtf8(data.m_printerName);
  line["total"] = data.m_total;
  line["user"] = data.m_userId;
  line["date"] = platform::ToUtf8(data.m_date);
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  const std::string text = Json::writeString(writer, line) + "\n";
  std::lock_guard lock(m_mutex);
  if (m_path.empty()) return false;
  std::ofstream out(m_path, std::ios::app | std::ios::binary);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

std::vector<CTqzPrintLogData> CTqzPrintLogStore::TakeAll() {
  std::vector<CTqzPrintLogData> logs;
  std::lock_guard lock(m_mutex);
  if (m_path.empty()) return logs;
  std::ifstream in(m_path, std::ios::binary);
  if (!in) return logs;
  std::string text;
  Json::CharReaderBuilder reader;
  while (std::getline(in, text)) {
    Json::Value line;
    std::istringstream stream(text);
    if (!Json::parseFromStream(reader, stream, &line, nullptr) || !line.isObject()) continue;
    CTqzPrintLogData data;
    data.m_templateId = platform::FromUtf8(line["template"].asString());
    data.m_printerName = platform::FromUtf8(line["printer"].asString());
    data.m_total = line["total"].asInt();
    data.m_userId = line["user"].asInt();
    data.m_date = platform::FromUtf8(line["date"].asString());
    logs.push_back(std::move(data));
  }
  in.close();
  std::remove(m_path.c_str());
  return logs;
}
