import { ConsoleFrame } from '../frame/shell/ConsoleFrame';
import { useConsoleConfig } from './config';
import { useLanguageSwitch } from './language';
import { CONSOLE_NAVIGATION } from './pageManifest';

/** The frame at "/", configured with the backend and the language item. */
export default function FrameRoute() {
  const { apiBase, apiOrigin, request } = useConsoleConfig();
  const languageSwitch = useLanguageSwitch();
  return (
    <ConsoleFrame
      request={request}
      apiOrigin={apiOrigin}
      apiBase={apiBase}
      navGroups={CONSOLE_NAVIGATION}
      languageItem={{ label: languageSwitch.label, onSwitch: languageSwitch.onSwitch }}
    />
  );
}
