import { act, render, screen } from '@testing-library/react';
import i18next, { type i18n as I18n } from 'i18next';
import type { ReactNode } from 'react';
import { I18nextProvider } from 'react-i18next';
import { beforeEach, describe, expect, it } from 'vitest';
import { AutoTranslate } from '../autotranslate';
import { translateText } from '../autotranslate/translate';
import type { ReportResult } from '../format';
import { ReportTable } from './ReportTable';
import { UserText, userTextProps } from './UserText';

// Names made of glossary keys: each one the glossary would rewrite if it reached it.
const NAMES = ['Q3 sponsored traffic', 'Revenue Campaign', 'Network Budget', 'Spend traffic'];
const zh = (text: string) => translateText(text, 'zh-CN');

let i18n: I18n;

beforeEach(async () => {
  i18n = i18next.createInstance();
  await i18n.init({ lng: 'zh-CN', fallbackLng: 'zh-CN', supportedLngs: ['zh-CN', 'en-US'], resources: {} });
});

async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

function translated(ui: ReactNode) {
  return render(
    <I18nextProvider i18n={i18n}>
      <AutoTranslate>{ui}</AutoTranslate>
    </I18nextProvider>,
  );
}

function Row({ name }: { name: string }) {
  return (
    <li>
      <span data-testid="label">Campaign</span>
      <UserText value={name} withTitle />
      <button type="button" {...userTextProps} aria-label={`上线 ${name}`}>
        上线
      </button>
    </li>
  );
}

describe('user text under the auto-translation', () => {
  it('every test name is one the glossary would rewrite', () => {
    for (const name of NAMES) expect(zh(name)).not.toBe(name);
  });

  it.each(NAMES)('keeps %j as typed, in text, tooltip and a named button, while the label beside it is translated', async (name) => {
    translated(<Row name={name} />);
    await settle();
    expect(screen.getByTestId('label')).toHaveTextContent(zh('Campaign'));
    expect(screen.getByTestId('label').textContent).not.toBe('Campaign');
    const shown = screen.getByText(name);
    expect(shown).toHaveAttribute('title', name);
    expect(shown).toHaveAttribute('data-user-text');
    expect(screen.getByRole('button', { name: `上线 ${name}` })).toBeInTheDocument();
  });

  it('a name rendered later (a reload, an edit) is left alone too, and the language switch leaves it as it is', async () => {
    const view = translated(<Row name="Dry-run ready" />);
    await settle();
    view.rerender(
      <I18nextProvider i18n={i18n}>
        <AutoTranslate>
          <Row name="Q3 sponsored traffic" />
        </AutoTranslate>
      </I18nextProvider>,
    );
    await settle();
    expect(screen.getByText('Q3 sponsored traffic')).toBeInTheDocument();
    await act(async () => {
      await i18n.changeLanguage('en-US');
    });
    await settle();
    expect(screen.getByTestId('label')).toHaveTextContent('Campaign');
    expect(screen.getByText('Q3 sponsored traffic')).toBeInTheDocument();
  });

  it('a missing value shows the placeholder', () => {
    render(<UserText value={undefined} />);
    expect(screen.getByText('--')).toHaveAttribute('translate', 'no');
  });
});

describe('report table dimension cells', () => {
  it('shows dimension values (names and codes) as they stand; headers and metrics are unaffected', async () => {
    const result: ReportResult = {
      enterpriseId: 'ent_1',
      projection: { view: 'platform', columns: [] },
      query: { groupByList: ['campaign', 'network'], metrics: ['fee_received'], dateRange: { from: '2026-12-01', to: '2026-12-07' } },
      rows: [
        { campaign: 'Q3 sponsored traffic', network: 'Network', fee_received: '12.5' },
        { campaign: 'Revenue Campaign', network: 'web', fee_received: 3 },
      ],
    };
    translated(<ReportTable result={result} />);
    await settle();
    const table = screen.getByRole('table');
    // the table's own English name is an interface text and is translated
    expect(table.getAttribute('aria-label')).toBe(zh('Revenue report rows'));
    expect(table.getAttribute('aria-label')).not.toBe('Revenue report rows');
    for (const value of ['Q3 sponsored traffic', 'Network', 'Revenue Campaign', 'web']) {
      const cell = screen.getByRole('cell', { name: value });
      expect(cell).toHaveAttribute('title', value);
    }
    expect(screen.getByRole('cell', { name: '12.50' })).not.toHaveAttribute('translate');
  });
});
