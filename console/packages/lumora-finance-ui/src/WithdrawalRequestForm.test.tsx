import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { WithdrawalRequestForm } from './WithdrawalRequestForm';
import type { WithdrawalRequest } from './withdrawal';

function setup(available: number | string, onRequest: (r: WithdrawalRequest) => Promise<unknown> = async () => undefined) {
  const handler = vi.fn(onRequest);
  render(<WithdrawalRequestForm balance={{ currency: 'USD', available }} onRequest={handler} />);
  return {
    handler,
    amount: screen.getByLabelText('Amount') as HTMLInputElement,
    note: screen.getByLabelText('Note') as HTMLTextAreaElement,
    button: screen.getByRole('button', { name: 'Request withdrawal' }),
  };
}

// typing into the component library's fields is slow in jsdom on a busy machine
describe('WithdrawalRequestForm', { timeout: 20_000 }, () => {
  it('with no balance says so and keeps the button disabled', () => {
    const { button } = setup(0);
    expect(screen.getByText('No available balance')).toBeInTheDocument();
    expect(screen.getByText('$0.00')).toBeInTheDocument();
    expect(button).toBeDisabled();
  });

  it('marks an amount above the balance and sends nothing', async () => {
    const user = userEvent.setup();
    const { amount, button, handler } = setup('100');
    await user.type(amount, '150');
    expect(screen.getByText('Amount exceeds available balance')).toBeInTheDocument();
    expect(button).toBeDisabled();
    await user.type(amount, '{Enter}');
    expect(handler).not.toHaveBeenCalled();
    await user.clear(amount);
    await user.type(amount, '0');
    expect(button).toBeDisabled();
    expect(screen.queryByText('Amount exceeds available balance')).toBeNull();
  });

  it('sends the typed decimal text once, however often it is submitted, then clears the fields', async () => {
    const user = userEvent.setup();
    let finish: () => void = () => {};
    const { amount, note, button, handler } = setup('100.000000', () => new Promise<void>((resolve) => (finish = resolve)));
    await user.type(amount, '12.50');
    await user.type(note, '  March payout ');
    await user.click(button);
    await user.type(amount, '{Enter}');
    await user.click(button);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler).toHaveBeenCalledWith({ amount: '12.50', currency: 'USD', note: 'March payout' });
    expect(button).toBeDisabled();
    finish();
    await waitFor(() => expect(amount.value).toBe(''));
    expect(note.value).toBe('');
  });

  it('keeps the typed amount and shows the failure, or the fixed text when it has no message', async () => {
    const user = userEvent.setup();
    const failures = [new Error('Amount exceeds available balance'), 'boom'];
    const { amount, button, handler } = setup('100', async () => {
      throw failures.shift();
    });
    await user.type(amount, '5');
    await user.click(button);
    expect(await screen.findByRole('alert')).toHaveTextContent('Amount exceeds available balance');
    await user.click(button);
    await waitFor(() => expect(screen.getByRole('alert')).toHaveTextContent('Withdrawal request failed'));
    expect(handler).toHaveBeenCalledTimes(2);
    expect(handler.mock.calls[0][0]).toEqual({ amount: '5', currency: 'USD' });
    expect(amount.value).toBe('5');
  });
});
