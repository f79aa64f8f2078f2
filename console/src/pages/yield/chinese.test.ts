import { describe, expect, it } from 'vitest';
import { translateText } from '../../frame/autotranslate/translate';
import type { FormCheck } from '../../frame/format';
import { validateMediationRuleForm } from './mediation/model';
import { INITIAL_SETTINGS_FORM, validateAggregatorCredentialForm, validateIntegrationSettingForm } from './settings/model';

const messages = (checked: FormCheck<unknown>) => (checked.ok ? [] : checked.messages);
const blankSettings = { ...INITIAL_SETTINGS_FORM, settingNetwork: '', aggregatorNetwork: '' };

describe('yield form messages in zh-CN', () => {
  it.each([
    ...messages(validateIntegrationSettingForm(blankSettings, 'platform')),
    ...messages(validateAggregatorCredentialForm(blankSettings, 'platform')),
    ...messages(validateMediationRuleForm({ adUnitText: ' ', networksText: '', floorText: '-1' })),
  ])('%j comes out Chinese', (message) => {
    // Only the names of the protocol and the metric stay Latin.
    expect(translateText(message, 'zh-CN').replace(/HTTPS|eCPM/g, '')).not.toMatch(/[A-Za-z]/);
  });
});
