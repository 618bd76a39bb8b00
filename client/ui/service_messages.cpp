#include "client/ui/service_messages.h"

#include "client/core/global_info.h"
#include "engine/service/http_rest.h"
#include "platform/profile/profile.h"

namespace {

constexpr char16_t kServiceSection[] = u"WebService";
constexpr char16_t kServerEntry[] = u"Server";
// The service's result code for a wrong account or password.
constexpr int kWrongAccountOrPassword = 2;

QString Text(const char16_t* text) {
  return QString::fromUtf16(text);
}

}  // namespace

bool ServiceConfigured() {
  return !platform::Profile::User().GetString(kServiceSection, kServerEntry).empty();
}

QString ServiceSetupText() {
  return Text(
             u"尚未设置网络服务。请在 %1 的 [WebService] 段中设置 Server=服务地址（例如 "
             u"https://api.mirovad.cn），"
             u"然后重新启动程序。")
      .arg(QString::fromStdString(platform::Profile::UserProfilePath()));
}

bool WrongAccountOrPassword(const CTqzLoginOutcome& outcome) {
  return outcome.failure == RestLoginFailure::kRefused && outcome.failureCode == kWrongAccountOrPassword;
}

bool ServiceRefusedLogin(const CTqzLoginOutcome& outcome) {
  return outcome.failure == RestLoginFailure::kRefused && outcome.failureCode != kResultTokenExpired;
}

QString LoginFailureText(const CTqzLoginOutcome& outcome) {
  if (!ServiceConfigured()) return ServiceSetupText();
  switch (outcome.failure) {
    case RestLoginFailure::kNone:
      return Text(u"登录失败，请重试");
    case RestLoginFailure::kNoServer:
      return ServiceSetupText();
    case RestLoginFailure::kNoAnswer:
      return Text(u"无法连接网络服务 %1，请检查网络和服务地址后重试")
          .arg(QString::fromStdU16String(ConfiguredServerAddress()));
    case RestLoginFailure::kRefused:
      if (WrongAccountOrPassword(outcome)) return Text(u"用户名或密码错误，请重新输入");
      if (!outcome.failureInfo.empty())
        return Text(u"登录失败：%1").arg(QString::fromStdU16String(outcome.failureInfo));
      return Text(u"登录失败，请重试");
    default:
      return Text(u"网络服务的回答无法识别，请稍后重试");
  }
}
