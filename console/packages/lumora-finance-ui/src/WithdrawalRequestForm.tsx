import { Button, Card, CardBody, CardHeader, Input, Textarea } from '@heroui/react';
import { useRef, useState, type FormEvent } from 'react';
import { MoneyAmount } from './MoneyAmount';
import { checkWithdrawalAmount, withdrawalRequestState, type WithdrawalBalance, type WithdrawalRequest } from './withdrawal';

export const WITHDRAWAL_REQUEST_FAILED = 'Withdrawal request failed';

export interface WithdrawalRequestFormProps {
  balance: WithdrawalBalance;
  onRequest: (request: WithdrawalRequest) => Promise<unknown>;
  className?: string;
}

function failureText(failure: unknown): string {
  return failure instanceof Error && failure.message !== '' ? failure.message : WITHDRAWAL_REQUEST_FAILED;
}

/**
 * The payee's request: amount and note against the available balance. One
 * submission at a time: the button is disabled while it runs and a second
 * Enter or click is ignored, so a request is never sent twice.
 */
export function WithdrawalRequestForm({ balance, onRequest, className }: WithdrawalRequestFormProps) {
  const [amountText, setAmountText] = useState('');
  const [note, setNote] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);
  // state updates land after the event; the ref stops a second submit in the same tick
  const running = useRef(false);

  const state = withdrawalRequestState(balance);
  const check = checkWithdrawalAmount(amountText, balance);
  const allowed = state.canRequest && check.allowed;
  const invalid = amountText.trim() !== '' && !allowed;

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (!allowed || check.amount === undefined || running.current) return;
    running.current = true;
    setSubmitting(true);
    setError(null);
    try {
      const trimmedNote = note.trim();
      await onRequest({ amount: check.amount, currency: balance.currency, ...(trimmedNote ? { note: trimmedNote } : {}) });
      setAmountText('');
      setNote('');
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      running.current = false;
      setSubmitting(false);
    }
  }

  return (
    <Card shadow="none" className={`border border-divider ${className ?? ''}`} data-finance-card="withdrawal-request">
      <CardHeader className="flex flex-col items-start gap-0.5">
        <h3 className="text-small font-semibold">Withdrawal</h3>
        <p className="text-tiny text-default-500" data-request-state={state.canRequest ? 'ready' : 'none'}>
          {state.label}
        </p>
      </CardHeader>
      <CardBody className="flex flex-col gap-3">
        <div className="rounded-medium bg-default-100 px-3 py-2">
          <p className="text-tiny text-default-500">Available balance</p>
          <MoneyAmount amount={balance.available} currency={balance.currency} className="text-large" />
        </div>
        <form className="flex flex-col gap-3" onSubmit={(event) => void submit(event)} noValidate>
          <Input
            type="number"
            label="Amount"
            min={0}
            step="0.000001"
            inputMode="decimal"
            value={amountText}
            onValueChange={setAmountText}
            isInvalid={invalid}
            errorMessage={invalid ? check.message : undefined}
            endContent={<span className="text-tiny text-default-500" translate="no">{balance.currency}</span>}
          />
          <Textarea label="Note" minRows={2} value={note} onValueChange={setNote} />
          {error ? (
            <p role="alert" className="text-tiny text-danger">
              {error}
            </p>
          ) : null}
          <Button type="submit" color="primary" isDisabled={!allowed || submitting} isLoading={submitting}>
            Request withdrawal
          </Button>
        </form>
      </CardBody>
    </Card>
  );
}
