import { describe, expect, it } from 'vitest';
import { translateText } from '../../frame/autotranslate/translate';
import { INITIAL_CAMPAIGN_FORM, validateAdForm, validateAdGroupForm, validateCampaignForm, validateDirectFillCheck, validateSpendDeduction } from './campaigns/model';
import { validateCreativeForm } from './creatives/model';
import { validateRecharge } from './prepay/model';
import type { FormCheck } from '../../frame/format';

const messages = (checked: FormCheck<unknown>) => (checked.ok ? [] : checked.messages);
const empty = { ...INITIAL_CAMPAIGN_FORM, campaignName: ' ', campaignBid: '0', adGroupBid: '-1', spend: '0' };

describe('advertiser form messages in zh-CN', () => {
  it.each([
    ...messages(validateCampaignForm(empty)),
    ...messages(validateAdGroupForm(empty)),
    ...messages(validateAdForm(empty)),
    ...messages(validateSpendDeduction(empty, '')),
    ...messages(validateSpendDeduction({ ...empty, spend: '0.1234567' }, 'd')),
    ...messages(validateDirectFillCheck(' ', '')),
    ...messages(validateCreativeForm({ type: '', materialRef: '' })),
    ...messages(validateRecharge('0')),
    ...messages(validateRecharge('1.1234567')),
  ])('%j comes out Chinese', (message) => {
    // Only the URL schemes and "ID" stay Latin.
    expect(translateText(message, 'zh-CN').replace(/https?:\/\/|\bID\b/g, '')).not.toMatch(/[A-Za-z]/);
  });
});
