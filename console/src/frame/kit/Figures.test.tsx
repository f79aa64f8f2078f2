import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { CodeText, MoneyText, NamedRecord, TimeText } from './Figures';

describe('figures', () => {
  it('money: cents on screen, the full amount in the tooltip; nothing to show gives "--" without one', () => {
    render(
      <>
        <MoneyText amount="1130.125678" currency="USD" />
        <MoneyText amount={null} />
      </>,
    );
    expect(screen.getByText('$1,130.13')).toHaveAttribute('title', '$1,130.125678');
    expect(screen.getByText('--')).not.toHaveAttribute('title');
  });

  it('times: relative within a day, absolute beyond, the exact ISO time as tooltip and datetime', () => {
    const now = new Date('2026-12-13T13:22:00Z');
    render(
      <>
        <TimeText value="2026-12-13T13:19:00Z" now={now} />
        <TimeText value={new Date('2026-12-10T13:19:00Z')} now={now} />
        <TimeText value="later" now={now} />
      </>,
    );
    const recent = screen.getByText('3 分钟前');
    expect(recent.tagName).toBe('TIME');
    expect(recent).toHaveAttribute('datetime', '2026-12-13T13:19:00Z');
    expect(recent).toHaveAttribute('title', '2026-12-13T13:19:00Z');
    const d = new Date('2026-12-10T13:19:00Z');
    const p = (n: number) => String(n).padStart(2, '0');
    const old = screen.getByText(`${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())} ${p(d.getHours())}:${p(d.getMinutes())}`);
    expect(old).toHaveAttribute('title', '2026-12-10T13:19:00.000Z');
    // a text that is no time is shown as sent, with no claim of a time
    expect(screen.getByText('later').tagName).toBe('SPAN');
  });

  it('names over ids: the name as user text with the id under it as a code, or the id alone', () => {
    const { container } = render(
      <>
        <NamedRecord name="Bluebird Games" id="ent_merchant_bluebird" />
        <NamedRecord name="  " id="ent_merchant_coral" />
        <CodeText value={undefined} />
      </>,
    );
    expect(screen.getByText('Bluebird Games')).toHaveAttribute('translate', 'no');
    expect(screen.getByText('Bluebird Games')).toHaveAttribute('data-user-text');
    for (const id of ['ent_merchant_bluebird', 'ent_merchant_coral']) {
      expect(screen.getByText(id).tagName).toBe('CODE');
      expect(screen.getByText(id)).toHaveAttribute('data-code');
      expect(screen.getByText(id)).toHaveAttribute('translate', 'no');
    }
    expect(container.querySelectorAll('code')).toHaveLength(3);
    expect(screen.getByText('--').tagName).toBe('CODE');
  });
});
