import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import axe from 'axe-core';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ActionBar } from './ActionBar';
import { CardHeading } from './CardHeading';
import { CommandStrip } from './CommandStrip';
import { ConfirmDialog } from './ConfirmDialog';
import { COPIED_TEXT, COPY_FAILED_TEXT, CopyableCode } from './CopyableCode';
import { EnabledToggle } from './EnabledToggle';
import { SavedItemList } from './SavedItemList';
import { StatusLines } from './StatusLines';

/** Serious and critical axe findings under `root` (colour contrast needs a real layout engine and is left to the browser scan). */
async function seriousViolations(root: Element): Promise<string[]> {
  const result = await axe.run(root, { rules: { 'color-contrast': { enabled: false }, region: { enabled: false } } });
  return result.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.html).join(' | ')}`);
}

afterEach(() => vi.restoreAllMocks());

describe('SavedItemList', () => {
  const items = [
    { id: 'v1', name: 'Daily' },
    { id: 'v2', name: 'By network' },
  ];

  it('lists items to apply or delete, marked by key', async () => {
    const onApply = vi.fn();
    const onDelete = vi.fn();
    const { container } = render(
      <SavedItemList
        title="常用视图"
        items={items}
        itemKey={(item) => item.id}
        itemMark="saved-view"
        renderItem={(item) => <span>{item.name}</span>}
        onApply={onApply}
        onDelete={onDelete}
        emptyTitle="还没有常用视图"
        saveLabel="保存当前视图"
        onSave={() => {}}
      />,
    );
    const second = container.querySelector('[data-saved-view="v2"]') as HTMLElement;
    expect(within(second).getByText('By network')).toBeInTheDocument();
    await userEvent.click(within(second).getByRole('button', { name: '使用' }));
    await userEvent.click(within(second).getByRole('button', { name: '删除' }));
    expect(onApply).toHaveBeenCalledWith(items[1]);
    expect(onDelete).toHaveBeenCalledWith(items[1]);
    expect(screen.queryByText('还没有常用视图')).toBeNull();
    expect(await seriousViolations(container)).toEqual([]);
  });

  it('with nothing saved shows the warning whose button saves the current setup', async () => {
    const onSave = vi.fn();
    render(
      <SavedItemList
        title="已保存导出字段"
        items={[]}
        itemKey={(item: { id: string }) => item.id}
        renderItem={() => null}
        onApply={() => {}}
        onDelete={() => {}}
        emptyTitle="还没有保存导出字段"
        saveLabel="保存当前字段"
        onSave={onSave}
      />,
    );
    expect(screen.getByText('还没有保存导出字段')).toBeInTheDocument();
    expect(screen.getByText('保存后下次可直接使用')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: '保存当前字段' }));
    expect(onSave).toHaveBeenCalledTimes(1);
  });
});

describe('ConfirmDialog', () => {
  function Harness({ onConfirm }: { onConfirm: () => void }) {
    const [open, setOpen] = useState(false);
    const [outcome, setOutcome] = useState('none');
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          删除
        </button>
        <p>{`outcome ${outcome}`}</p>
        <ConfirmDialog
          isOpen={open}
          title="删除这个 Webhook？"
          description="删除后不再投递事件。"
          confirmLabel="删除 Webhook"
          onConfirm={() => {
            onConfirm();
            setOutcome('confirmed');
            setOpen(false);
          }}
          onCancel={() => {
            setOutcome('cancelled');
            setOpen(false);
          }}
        />
      </>
    );
  }

  it('is named by its question, keeps focus inside, and confirms with the button named for the action', async () => {
    const user = userEvent.setup();
    const onConfirm = vi.fn();
    render(<Harness onConfirm={onConfirm} />);
    await user.click(screen.getByRole('button', { name: '删除' }));
    const dialog = await screen.findByRole('dialog', { name: '删除这个 Webhook？' });
    const cancel = within(dialog).getByRole('button', { name: '取消' });
    const confirm = within(dialog).getByRole('button', { name: '删除 Webhook' });
    await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
    for (let i = 0; i < 5; i++) {
      await user.tab();
      expect(dialog.contains(document.activeElement)).toBe(true);
    }
    await user.tab({ shift: true });
    expect(dialog.contains(document.activeElement)).toBe(true);
    expect(await seriousViolations(dialog)).toEqual([]);
    expect([cancel, confirm]).toContain(document.activeElement);
    await user.click(confirm);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(screen.getByText('outcome confirmed')).toBeInTheDocument();
  });

  it('Escape cancels without confirming', async () => {
    const user = userEvent.setup();
    const onConfirm = vi.fn();
    render(<Harness onConfirm={onConfirm} />);
    await user.click(screen.getByRole('button', { name: '删除' }));
    await screen.findByRole('dialog');
    await user.keyboard('{Escape}');
    await waitFor(() => expect(screen.getByText('outcome cancelled')).toBeInTheDocument());
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it('while busy the confirming button cannot be pressed again', async () => {
    const onConfirm = vi.fn();
    render(<ConfirmDialog isOpen title="停用密钥？" confirmLabel="停用密钥" isBusy onConfirm={onConfirm} onCancel={() => {}} />);
    const dialog = await screen.findByRole('dialog', { name: '停用密钥？' });
    const confirm = within(dialog).getByRole('button', { name: /停用密钥/ });
    expect(confirm).toBeDisabled();
    await userEvent.click(confirm).catch(() => undefined);
    expect(onConfirm).not.toHaveBeenCalled();
  });
});

describe('EnabledToggle', () => {
  it('is a switch named for what it toggles, showing the state in words', async () => {
    function Harness() {
      const [on, setOn] = useState(true);
      return <EnabledToggle isEnabled={on} onChange={setOn} label="启用规则 fill_rate" />;
    }
    const { container } = render(<Harness />);
    const toggle = screen.getByRole('switch', { name: '启用规则 fill_rate' });
    expect(toggle).toBeChecked();
    expect(screen.getByText('已启用')).toBeInTheDocument();
    await userEvent.click(toggle);
    expect(toggle).not.toBeChecked();
    expect(screen.getByText('已停用')).toBeInTheDocument();
    expect(await seriousViolations(container)).toEqual([]);
  });
});

describe('CopyableCode', () => {
  function mockClipboard(writeText: (text: string) => Promise<void>) {
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
  }

  it.each(['block', 'chip'] as const)('the %s is never translated and copies its text, then says so', async (variant) => {
    const writeText = vi.fn(async () => undefined);
    mockClipboard(writeText);
    const { container } = render(<CopyableCode value={'<script src="https://cdn.example/sdk.js"></script>'} label="接入代码" variant={variant} />);
    expect(container.querySelector('[translate="no"]')).toHaveTextContent('<script src="https://cdn.example/sdk.js"></script>');
    await userEvent.click(screen.getByRole('button', { name: '复制接入代码' }));
    expect(writeText).toHaveBeenCalledWith('<script src="https://cdn.example/sdk.js"></script>');
    expect(screen.getByRole('status')).toHaveTextContent(COPIED_TEXT);
    expect(await seriousViolations(container)).toEqual([]);
  });

  it.each([
    ['a refused write', () => mockClipboard(async () => Promise.reject(new Error('denied')))],
    ['no clipboard at all', () => Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true })],
  ])('%s shows a message instead of the copied state', async (_label, setUp) => {
    setUp();
    render(<CopyableCode value="lk_live_123" label="API 密钥" variant="chip" />);
    await act(async () => userEvent.click(screen.getByRole('button', { name: '复制API 密钥' })));
    expect(screen.getByRole('alert')).toHaveTextContent(COPY_FAILED_TEXT);
    expect(screen.getByRole('status')).toHaveTextContent('');
  });
});

describe('layout pieces', () => {
  it('command strip, card heading, action bar and status lines render their parts accessibly', async () => {
    const { container } = render(
      <div>
        <CommandStrip
          marks={{ 'data-report-visual': 'report-command-strip' }}
          icon={<svg />}
          count={3}
          countColor="success"
          title="报表"
          chip="platform"
          line="2026-01-01 - 2026-01-31 · 预估"
          actions={
            <ActionBar label="报表命令">
              <button type="button">导出</button>
            </ActionBar>
          }
          tiles={[
            { label: '主指标合计', value: '12.00' },
            { label: '指标', value: '净收入' },
          ]}
        />
        <CardHeading icon={<svg />} title="收益明细">
          <span>date</span>
        </CardHeading>
        <StatusLines status="已保存" error="name taken" />
      </div>,
    );
    const strip = container.querySelector('[data-report-visual="report-command-strip"]') as HTMLElement;
    expect(within(strip).getByRole('heading', { level: 2, name: '报表' })).toBeInTheDocument();
    expect(within(strip).getByRole('group', { name: '报表命令' })).toContainElement(screen.getByRole('button', { name: '导出' }));
    expect(within(strip).getByText('12.00')).toHaveAttribute('title', '12.00');
    expect(within(strip).getByText('3')).toBeInTheDocument();
    expect(screen.getByRole('heading', { level: 3, name: '收益明细' })).toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent('已保存');
    expect(screen.getByRole('alert')).toHaveTextContent('name taken');
    expect(await seriousViolations(container)).toEqual([]);
  });
});
